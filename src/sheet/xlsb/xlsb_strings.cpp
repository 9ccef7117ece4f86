// sharedStrings.bin: one BrtSSTItem per string, a rich string whose runs and phonetic text follow
// the text itself and are left out.
#include "sheet/xlsb/xlsb_parts.h"

namespace tablora::sheet::xlsb {

void readSharedStrings(RecordStream& records, SharedStrings& out) {
    out.read = true;
    Record r;
    while (records.next(r)) {
        if (r.type != record::kSstItem) continue;
        Fields f(records, r);
        f.u8(); // whether runs and phonetic text follow
        f.wideString(out.pool);
        if (out.pool.size() > 0xFFFFFFFFu) records.damaged("its shared strings hold more than 4 GB of text");
        out.ends.push_back(static_cast<std::uint32_t>(out.pool.size()));
    }
}

} // namespace tablora::sheet::xlsb
