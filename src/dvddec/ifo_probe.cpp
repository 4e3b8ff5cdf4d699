#include "dvddec/ifo_probe.h"

#include <unistd.h>

#include <algorithm>

#include "dvddec/disc_layout.h"
#include "dvddec/dvdread_handles.h"

namespace kx::dvddec {
namespace {

void Say(int out, const std::string& line) {
  const std::string text = line + "\n";
  for (size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(out, text.data() + done, text.size() - done);
    if (put <= 0) return;  // nobody listens any more
    done += static_cast<size_t>(put);
  }
}

// The checks the plug-in makes before it uses a title set.
bool TitleSetSound(dvd_reader_t* dvd, int number) {
  IfoHandle ifo(ifoOpen(dvd, number));
  if (!ifo || !ifo->vtsi_mat || !ifo->vts_ptt_srpt || !ifo->vts_pgcit) return false;
  FileHandle vobs(DVDOpenFile(dvd, number, DVD_READ_TITLE_VOBS));
  return vobs && DVDFileSize(vobs.get()) > 0;
}

}  // namespace

void ProbeIfoFiles(const std::string& drive, int firstSet, int out) {
  Say(out, "try 0");
  DiscHandle dvd = OpenDisc(drive, DiscMessages::Silent);
  int sets = 0;
  {
    IfoHandle vmg(dvd ? ifoOpen(dvd.get(), 0) : nullptr);
    if (!vmg || !vmg->vmgi_mat || !vmg->tt_srpt || !vmg->tt_srpt->title) {
      Say(out, "bad 0");
      Say(out, "end");
      return;
    }
    sets = std::min<int>(vmg->vmgi_mat->vmg_nr_of_title_sets, kMaxTitleSets);
  }
  Say(out, "ok 0 " + std::to_string(sets));
  for (int n = firstSet < 1 ? 1 : firstSet; n <= sets; ++n) {
    Say(out, "try " + std::to_string(n));
    Say(out, (TitleSetSound(dvd.get(), n) ? "ok " : "bad ") + std::to_string(n));
  }
  Say(out, "end");
}

}  // namespace kx::dvddec
