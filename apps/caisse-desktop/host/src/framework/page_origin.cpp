// The one unit a development build compiles differently: everything else is
// shared with the release and test builds of the same folder.
#include "framework/page_origin.hpp"

namespace caisse::framework {

std::string_view page_origin() {
#ifdef CAISSE_DEV_SERVER
    return "http://localhost:1420";
#else
    return kPageOrigin;
#endif
}

}  // namespace caisse::framework
