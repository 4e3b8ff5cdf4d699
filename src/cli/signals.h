#pragma once
// kestrix-cli's signal handling, installed as the program's first step so no
// signal finds it without: Ctrl+C, SIGTERM and SIGHUP ask the conversion to
// stop (each file keeps its trailer and plays); a closed standard output
// (SIGPIPE) and a file-size limit (SIGXFSZ) become write errors that the
// program reports instead of deaths that leave half-written files.
namespace kx::cli {

void InstallSignalHandlers();
// A stop signal has arrived. Any thread.
bool StopSignalled();

}  // namespace kx::cli
