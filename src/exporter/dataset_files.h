// The files of a raster dataset as GDAL knows them, for replacing one.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dk::exporter {

// Files beside `final_path` that GDAL would count as part of the raster
// there once the new dataset's files (`new_files`: temporary -> final name,
// its main file among them) are in place, other than those: the replaced
// dataset's own files (when `final_path` holds one) and files already there
// that `driver` would take for side files of the new one (an old .prj, an
// .aux.xml). Only files in that directory whose names begin with the final
// name's stem and a dot are counted. GDAL tells which: the new dataset is
// opened through links under the final names, beside links to the files
// lying there, in a directory of links made for the purpose; where no links
// can be made, only the replaced dataset's own files are counted.
std::vector<std::string> displaced_dataset_files(
    const std::string& final_path,
    const std::vector<std::pair<std::string, std::string>>& new_files, const std::string& driver);

}  // namespace dk::exporter
