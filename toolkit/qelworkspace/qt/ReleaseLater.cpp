// A QObject holds the reference until Qt deletes it later.
#include "toolkit/qelworkspace/qt/ReleaseLater.h"

#include <QObject>

namespace qelworkspace::qt {

namespace {

class Holder : public QObject {
public:
    explicit Holder(boost::intrusive_ptr<qelcore::utility::RefCountedObject> object) : object_(std::move(object)) {}

private:
    boost::intrusive_ptr<qelcore::utility::RefCountedObject> object_;
};

}

// The holder has no parent and lives until the event loop deletes it; its member then drops the
// reference. A null object needs no holder.
void ReleaseLater(boost::intrusive_ptr<qelcore::utility::RefCountedObject> object)
{
    if (object)
        (new Holder(std::move(object)))->deleteLater();
}

}
