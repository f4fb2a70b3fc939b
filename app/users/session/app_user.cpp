/*
 * Translates the backend's user record into the program's own user, so that code holding an
 * AppUser needs no knowledge of metadata keys or provider names.
 */
#include "app/users/session/app_user.h"

namespace tavelin {

AppUser AppUser::fromBackendUser(const BackendUser& user)
{
    AppUser app;
    app.id = user.id;
    app.email = user.email;
    app.displayName = user.metadataText("full_name");
    app.photoUrl = user.metadataText("avatar_url");
    app.emailVerified = user.emailConfirmedAt.has_value();
    app.hasPassword = user.identityProviders.contains(QStringLiteral("email"));
    return app;
}

} // namespace tavelin
