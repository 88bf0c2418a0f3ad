#include "Help/HelpPageModel.h"

HelpPageModel &HelpPageModel::shared()
{
    static HelpPageModel *model = new HelpPageModel;
    return *model;
}
