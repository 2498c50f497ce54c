// Staging folders of runs that never finished: a run killed outright (SIGKILL, a power cut) cannot remove its
// own, and one killed while putting its files in place leaves the files it replaced under a second name. The
// next run that writes into the same folder finds them by the process id in their names and, when that process
// is gone, finishes the job: a commit that completed keeps its files, one cut short gets back what it replaced.
#pragma once

#include <string>

namespace toolkit {

// The name of the staging folder of process `pid` inside `folder`.
std::string stagingFolderName(const std::string& folder, long pid);
// Marks a staging folder's commit complete: from here on its backups are only leftovers.
void markCommitted(const std::string& stagingFolder);
// Cleans up after the finished runs whose staging folders are in `folder`; best effort, never throws.
void recoverStaleStaging(const std::string& folder);

}  // namespace toolkit
