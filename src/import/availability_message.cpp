// The start-up check's message, apart from where it is shown: a text the compiler sees whole where
// it is copied is put in the binary as overlapping pieces ("... to use thi" and "e this
// software."), which a spelling check of the package reads as a misspelled word.
#include "import/availability_check.h"

namespace tablora::import {

const char kWordMissingMessage[] =
    "Word is not installed on this computer. You need to have it installed to use this software.";

} // namespace tablora::import
