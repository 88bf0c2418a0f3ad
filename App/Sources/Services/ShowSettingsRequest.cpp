/*
 * Lets callers emit requested() without holding the shared object.
 */
#include "Services/ShowSettingsRequest.h"

ShowSettingsRequest &ShowSettingsRequest::shared()
{
    static ShowSettingsRequest request;
    return request;
}

void ShowSettingsRequest::post()
{
    Q_EMIT shared().requested();
}
