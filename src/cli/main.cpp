// kestrix-cli: the program's conversions without windows.
#include <exception>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/signals.h"
#include "version.h"

namespace {

// Help and version take effect wherever they appear, even after a command or beside a bad option.
// They are checked before the command itself, so "list --help" prints the usage instead of failing
// the argument count.
int Run(const std::vector<std::string>& args) {
  using namespace kx::cli;
  if (args.empty()) throw UsageError("no command");
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsageText;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "kestrix-cli " << KX_VERSION_MAJOR << '.' << KX_VERSION_MINOR << '.' << KX_VERSION_PATCH << '.'
                << KX_VERSION_TWEAK << '\n';
      return 0;
    }
  }
  const std::string& command = args[0];
  if (command == "list") {
    if (args.size() != 2) throw UsageError("list needs one DRIVE");
    return ListTitles(args[1]);
  }
  if (command == "profiles") {
    if (args.size() != 1) throw UsageError("profiles takes no arguments");
    return ListProfiles();
  }
  // The parser gets the arguments after "convert" as a span over args, which lives until Convert
  // returns.
  if (command == "convert") return Convert(ParseConvertOptions(std::span(args).subspan(1)));
  throw UsageError("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  kx::cli::InstallSignalHandlers();
  try {
    // argv[0], the program's own name, is skipped, so args[0] is the command.
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const kx::cli::UsageError& error) {
    std::cerr << "kestrix-cli: " << error.what() << "\nTry 'kestrix-cli --help'.\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "kestrix-cli: " << error.what() << '\n';
    return 1;
  }
}
