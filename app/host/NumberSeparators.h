// The user's number separators, read once.
#pragma once

namespace pelisca {

// UTF-8, kept for the life of the process; "," and "." when the user's locale gives none.
const char* GetThousandSeparator();
const char* GetDecimalSeparator();

}
