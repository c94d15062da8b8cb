// Lets go of a counted object once the event loop is back, so nothing dies inside its own event.
#pragma once

#include "toolkit/qelcore/utility/RefCountedObject.h"

#include <boost/intrusive_ptr.hpp>

namespace qelworkspace::qt {

void ReleaseLater(boost::intrusive_ptr<qelcore::utility::RefCountedObject> object);

}
