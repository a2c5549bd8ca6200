#include "shell/ClientLogins.h"

#include "clientservice/ClientLogQueries.h"
#include "database/LinkDM.h"

HasClientsFn ClientLoginsInUse()
{
    return
        [](TLinkData& link, const QString& code) { return HasOpenLogins(link.AccListDB(), code); };
}
