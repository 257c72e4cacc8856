// check-layers: checks every #include of the program's folders against the layers that
// docs/DEVELOPING.md states in its "Layout" table, and names each include that breaks them.
//
//   check-layers ROOT      (ROOT: the source tree, holding docs/DEVELOPING.md)
//
// Exit status 0 when every include keeps to its folder's rule, 1 when one does not, 2 when
// the table cannot be read.
#include "tools/layer_check.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    using namespace missionfix::layers;
    if (argc != 2) {
        std::cerr << "usage: check-layers ROOT\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::ifstream guideFile(root / "docs" / "DEVELOPING.md");
    std::stringstream guide;
    guide << guideFile.rdbuf();
    const std::optional<Rules> rules = readRules(guide.str());
    if (!guideFile || !rules) {
        std::cerr << "check-layers: no Layout table in " << (root / "docs" / "DEVELOPING.md")
                  << "\n";
        return 2;
    }
    const std::vector<Violation> violations = checkTree(root, *rules);
    for (const Violation& violation : violations) {
        std::cerr << violation.message << "\n";
    }
    std::cout << "check-layers: " << rules->size() << " folders, "
              << (violations.empty() ? "every include keeps to its layer"
                                     : std::to_string(violations.size()) + " breaking their layer")
              << "\n";
    return violations.empty() ? 0 : 1;
}
