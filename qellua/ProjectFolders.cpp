// The cached project folder.
#include "qellua/ProjectFolders.h"

namespace qel::lua::utility {

qelcore::filesupport::Dir GetProjectBaseDir()
{
    static const qelcore::filesupport::Dir base = qelcore::filesupport::commondirs::ResourcesDir();
    return base;
}

}
