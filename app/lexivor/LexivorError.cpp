// The Lexivor library's exception.
#include "app/lexivor/LexivorError.h"

// Unpacks the code highest byte first, so 0x42554646 becomes the terminated text "BUFF".
LexivorError::LexivorError(uint32_t code) : code_(code)
{
    for (int i = 0; i < 4; ++i)
        text_[i] = static_cast<char>(code >> (24 - 8 * i));
    text_[4] = '\0';
}
