// BoxedValueDispatch.h: reading a boxed value by its first marker and handing it on by type.
#pragma once

#include "telemetry/decoding/NativeObject.h"
#include "telemetry/decoding/NativeObjectInput.h"
#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/NoltBuffer.h"
#include "telemetry/decoding/NoltDate.h"
#include "telemetry/decoding/NoltDictionary.h"
#include "telemetry/decoding/NoltMarker.h"
#include "telemetry/decoding/NoltXML.h"

#include <optional>
#include <string>

namespace telemetry {

namespace detail {

// Hands a value whose type is known only at run time to a visitor as a C++ value. The marker is
// peeked, not consumed, and picks the input's reader for that type; visitScalar and visitComplex
// take this reader as a member pointer, read into a local and call the visitor only if the read
// succeeds. All branches are compiled for each visitor, so it has to accept every type they pass,
// for example through overloads or a generic lambda.
template <typename T, typename Visit>
void visitScalar(NativeNolt::NativeObjectInput& input, bool (NativeNolt::NativeObjectInput::*read)(T&), Visit& visit)
{
    T value{};
    if ((input.*read)(value))
        visit(value);
}

// T is deduced from the reader's parameter. The counted reference lives only for this call and the
// visitor gets a bare pointer, so a visitor that wants to keep the object must take a reference of
// its own.
template <typename T, typename Visit>
void visitComplex(NativeNolt::NativeObjectInput& input,
    bool (NativeNolt::NativeObjectInput::*read)(NativeNolt::RCRef<T>&), Visit& visit)
{
    NativeNolt::RCRef<T> value;
    if ((input.*read)(value))
        visit(value.get());
}

}

// Calls visit with the first value of holder, typed by its marker (markers 0, 1 and 6 give a
// string, null for 0 and 1); a value that cannot be read, or a marker above 17, calls nothing.
template <typename Visit>
void visitBoxedValue(NativeNolt::NoltArray& holder, Visit&& visit)
{
    using Input = NativeNolt::NativeObjectInput;
    using detail::visitComplex;
    using detail::visitScalar;
    Input& input = holder.values();
    switch (static_cast<NoltMarker>(input.peekMarker())) {
    case NoltMarker::falseValue:
    case NoltMarker::trueValue:
        // Both boolean markers lead to the same reader, which tells true from false. Returning the
        // helper's void result also leaves the switch, so these cases need no break.
        return visitScalar(input, &Input::readBoolean, visit);
    case NoltMarker::integer:
        return visitScalar(input, &Input::readInt, visit);
    case NoltMarker::doubleValue:
        return visitScalar(input, &Input::readDouble, visit);
    case NoltMarker::undefined:
    case NoltMarker::null:
    case NoltMarker::string: {
        std::optional<std::string> value;
        // Text and missing text both arrive as const char*, so one overload serves all three
        // markers. The pointer refers to the local string and is valid only until visit returns.
        if (input.readString(value))
            visit(value ? value->c_str() : static_cast<const char*>(nullptr));
        return;
    }
    case NoltMarker::xmlDocument:
    case NoltMarker::xml:
        // The visitor gets the same type for both XML markers and is not told which one was read.
        return visitComplex(input, &Input::readXML, visit);
    case NoltMarker::date:
        return visitComplex(input, &Input::readDate, visit);
    case NoltMarker::array:
        return visitComplex(input, &Input::readArray, visit);
    case NoltMarker::object:
        return visitComplex(input, &Input::readObject, visit);
    case NoltMarker::byteArray:
        return visitComplex(input, &Input::readByteArray, visit);
    case NoltMarker::intVector:
        return visitComplex(input, &Input::readIntVector, visit);
    case NoltMarker::uintVector:
        return visitComplex(input, &Input::readUintVector, visit);
    case NoltMarker::doubleVector:
        return visitComplex(input, &Input::readDoubleVector, visit);
    case NoltMarker::objectVector:
        return visitComplex(input, &Input::readObjectVector, visit);
    case NoltMarker::dictionary:
        return visitComplex(input, &Input::readDictionary, visit);
    }
}

}
