/*
 * Lets any caller emit requested() through one shared object.
 */
#include "Services/ShowHelpRequest.h"

ShowHelpRequest &ShowHelpRequest::shared()
{
    static ShowHelpRequest request;
    return request;
}

void ShowHelpRequest::post(const QString &anchor)
{
    Q_EMIT shared().requested(anchor);
}
