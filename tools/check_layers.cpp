// check-layers: checks the program's folders against the layers that tools/layers.txt states:
// every source folder has its row and every row its folder, every #include keeps to its file's
// layer, and docs/DEVELOPING.md's Layout table says what the rows say. Each fault is a line of
// its own, naming the folder, or the file and line.
//
//   check-layers ROOT      (ROOT: the source tree, holding tools/layers.txt)
//
// Exit status 0 when the tree keeps to its layers, 1 when it does not, 2 when the rules or the
// guide cannot be read.
#include "tools/layer_check.h"

#include <iostream>

int main(int argc, char** argv) {
    using namespace missionfix::layers;
    if (argc != 2) {
        std::cerr << "usage: check-layers ROOT\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::optional<TreeCheck> check = checkTree(root);
    if (!check) {
        std::cerr << "check-layers: cannot read " << (root / kRulesFile) << " and "
                  << (root / kGuideFile) << "\n";
        return 2;
    }
    for (const std::string& fault : check->faults) {
        std::cerr << fault << "\n";
    }
    std::cout << "check-layers: " << check->layers << " layers, " << check->sources
              << " source files: "
              << (check->faults.empty() ? "the tree keeps to its layers"
                                        : std::to_string(check->faults.size()) +
                                              (check->faults.size() == 1 ? " fault" : " faults"))
              << "\n";
    return check->faults.empty() ? 0 : 1;
}
