// A copy of a deck with another variogram record and every other byte kept.
#pragma once

#include <string>

#include "variogram/model_fit.h"

namespace dk::variogram {

// The deck's bytes with the text of its variogram record (the second read,
// from its first value to the end of its last) replaced by `record` (without
// line end). Indentation, whatever follows the record on its last line and
// that line's end stay as they were; a record spread over several lines
// becomes one. The result is read back and must give the new values.
std::string rewrite_variogram_record(const std::string& deck_bytes, const std::string& deck_name,
                                     const std::string& record);

// The same for the variogram record and the search record (NCLOSE RADIUS,
// the third read) together.
std::string rewrite_model_records(const std::string& deck_bytes, const std::string& deck_name,
                                  const std::string& record, const std::string& search);

// Any of the variogram record, the search record and ISTAT (the fourth
// read); an empty `search` or `istat` leaves that record as it is.
std::string rewrite_records(const std::string& deck_bytes, const std::string& deck_name,
                            const std::string& record, const std::string& search,
                            const std::string& istat);

}  // namespace dk::variogram
