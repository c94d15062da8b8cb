// Reading one version 2 segment of the binary form.
#pragma once

#include "app/lexivor/ByteCursor.h"
#include "app/lexivor/FastArray.h"

namespace rostek_private {

// A segment with every offset, length, bucket and index checked against what it holds; false when the buffer
// ends early or the segment points outside itself. Numbers and UTF-16 units are read in the cursor's byte order
// and kept in host order.
bool ReadSegment(ByteCursor& in, Segment& segment, BucketLists& lists);

}
