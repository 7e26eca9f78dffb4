// layer_check SOURCE_DIR [STAMP]: fails, naming each one, on an include the layer table
// of SOURCE_DIR/docs/architecture.md does not allow; on success touches STAMP.
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "layer_check/layer_rules.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: layer_check SOURCE_DIR [STAMP]\n";
    return 2;
  }
  try {
    const std::vector<std::string> problems = tac::layers::LayerProblems(argv[1]);
    for (const std::string& problem : problems) std::cerr << "layer_check: " << problem << "\n";
    if (!problems.empty()) {
      std::cerr << "layer_check: includes point down only, as the table in "
                   "docs/architecture.md says\n";
      return 1;
    }
    if (argc == 3) std::ofstream(argv[2]).put('\n');
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "layer_check: " << error.what() << "\n";
    return 2;
  }
}
