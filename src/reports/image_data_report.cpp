// Command C: the image data file of the request's photo directory as a
// table of file names, show counts and expiry dates.
//
// The report never writes the file, so it opens it for reading only,
// under a shared lock: a read-only data file is reported like any other.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "front/banner_unit.h"
#include "front/pages.h"
#include "front/web_calls.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/locked_file.h"
#include "reports/image_data_record.h"
#include "reports/short_date.h"
#include "selection/photo_dir_list.h"

namespace {

// Reads the next record into the front of `buffer`; fewer bytes at the end
// of the file leave the rest of the buffer as it was.  Answers the count
// read, 0 at the end of the file.
std::size_t ReadNextRecord(int fd, ImageDataBytes& buffer) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) EInOutError::RaiseFromErrno(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::string TableRow(const ImageDataRecord& record) {
  return "<tr><td>" + record.FileName + "</td><td>" + std::to_string(record.ShowCount) + "</td><td>" +
         ShortDateText(record.Expires) + "</td></tr>";
}

}  // namespace

void ImageDataReport() {
  SendReportHead(false);
  // The first answer names the file that is read, the second the file whose
  // existence is tested; they differ only after an empty first answer.
  const std::string dataPath = GetPhotoDir() + kImageDataFileName;
  const std::string testedPath = GetPhotoDir() + kImageDataFileName;
  if (FileExists(testedPath)) {
    SendLine("<table border=1>");
    SendLine("<tr><td>Image Filename </td><td> Show Count</td><td> Expires</td></tr>");
    LockedFile file = LockedFile::Open(dataPath, LockedFile::Access::Read);
    // One buffer for every record.  A file shorter than one record leaves
    // zeros where nothing was read.
    ImageDataBytes buffer {};
    while (ReadNextRecord(file.fd(), buffer) > 0) SendLine(TableRow(DecodeImageDataRecord(buffer)));
    file.Close();
    SendLine("</table>");
  }
  SendLine("<p>End of Report");
  SendFooter();
}
