pragma Singleton
import QtQml
import Tavelin.Kit

// Translated texts for bindings: reading the translator's revision here makes
// every binding that calls t() follow a language switch.
QtObject {
    function t(key, args) {
        return Translator.revision >= 0 ? Translator.t(key, args === undefined ? {} : args) : key
    }
    // The text in capitals, as the interface language writes them.
    function upper(key, args) {
        return Translator.toUpper(t(key, args))
    }
}
