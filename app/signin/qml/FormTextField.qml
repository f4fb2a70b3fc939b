import QtQuick
import Tavelin.SignIn

// The field of the narrow forms: the sign-in field without the enabled flag
// (it always takes input), with an optional hint; input filters go on its
// input (input.validator, input.maximumLength), as the digit-only codes of
// the password screens need.
AuthTextField {
    enabled: true
}
