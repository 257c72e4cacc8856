// The land picture on files (see land_picture.h).
#include "mission/chunk.h"
#include "mission/output_paths.h"
#include "picture/land_picture.h"
#include "stream/errors.h"
#include "stream/file_stream.h"

namespace missionfix {

namespace {

// The picture must be neither the repaired copy it is made from nor the mission (a link
// named like the picture could reach either).
ProtectedFiles filesThePictureMustNotBe(const TFileStream& repaired, const std::string& inputPath) {
    ProtectedFiles files;
    files.add(repaired);
    files.addFileAt(inputPath);
    return files;
}

} // namespace

void exportLandPicture(const std::string& repairedPath, const std::string& inputPath) {
    TFileStream repaired(repairedPath, FileMode::openRead);
    // A copy too short to hold the land data is refused before the picture is created.
    if (repaired.size() < static_cast<std::int64_t>(kFixedLandBodySize)) {
        throw EReadError();
    }
    TFileStream picture(landPicturePathOf(inputPath), FileMode::create,
                        filesThePictureMustNotBe(repaired, inputPath));
    exportLandPicture(repaired, picture);
    picture.close();
}

} // namespace missionfix
