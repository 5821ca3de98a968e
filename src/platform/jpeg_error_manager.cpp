/*
 * Makes fatal libjpeg errors jump to the frame that set the manager's jump buffer, and ignores
 * warnings and trace messages.
 */
#include "platform/jpeg_error_manager.h"

namespace {

void IgnoreWarning(j_common_ptr, int) {}
void IgnoreMessage(j_common_ptr) {}

}  // namespace

void JumpToErrorFrame(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

jpeg_error_mgr* InstallErrorManager(JpegErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = JumpToErrorFrame;
  err.pub.emit_message = IgnoreWarning;
  err.pub.output_message = IgnoreMessage;
  return &err.pub;
}
