#pragma once
// A private D-Bus daemon made this process's system bus, with the stand-in
// for logind and UDisks2 (tests/standins/system_bus_stand_in.cpp) on it, and
// a `systemctl` on PATH that only records its arguments: a test of the power
// off can never switch the machine off. Register it once per test program,
// before anything uses the system bus:
//   ::testing::AddGlobalTestEnvironment(new test::PrivateSystemBus);
#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace kx::test {

class PrivateSystemBus : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

  // The lines the stand-ins wrote so far: logind's calls ("Inhibit …",
  // "Released", "PowerOff false") and the recording systemctl's
  // ("systemctl poweroff").
  static std::vector<std::string> Record();
  static void ClearRecord();
  // Calls the stand-in's control interface: RefusePowerOff(bool),
  // LeaveLogind() (logind is then gone from the bus), ChangeMedia().
  static void Control(const std::string& method, const std::string& argument = {});

 private:
  static inline std::string dir_, address_;
  pid_t daemon_ = -1, standIn_ = -1;
};

}  // namespace kx::test
