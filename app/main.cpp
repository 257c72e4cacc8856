// missionfix: drop a mission saved by the editor onto the program, and it writes beside it a
// repaired copy and a picture of the land.
#include "app/dialogue.h"
#include "app/errors.h"
#include "platform/system.h"

#include <exception>

using namespace missionfix;

namespace {

int reportUnhandled(const char* className, const void* address, const char* message) {
    const std::string report = unhandledErrorReport(
        className, platform::moduleFileName(), platform::relativeCodeAddress(address), message);
    platform::writeStandardError(report.data(), report.size());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    platform::prepareStandardHandles();
    try {
        return runDialogue(platform::programArguments(argc, argv));
    } catch (const EInOutError& error) {
        return reportUnhandled(error.className(), error.address(), error.what());
    } catch (const Exception& error) {
        return reportUnhandled(error.className(), nullptr, error.what());
    } catch (const std::exception& error) {
        return reportUnhandled("Exception", nullptr, error.what());
    }
}
