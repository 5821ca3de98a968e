/*
 * Creates a photo folder inside the program directory and lists it as the only entry of
 * Photodirs.txt. Also gives helpers that add pictures and build the expected response texts.
 */
#include "support/photo_folder.h"

#include <filesystem>

#include "support/picture_factory.h"

PhotoFolderTest::PhotoFolderTest() {
  std::filesystem::create_directory(Photos());
  ListPhotoDirs({Photos()});
}

// Returns the bytes so a caller can compare them with the body sent.
std::string PhotoFolderTest::AddPicture(const std::string& name, const std::string& bytes) const {
  WriteFile(Photos() + "/" + name, bytes);
  return bytes;
}

std::string PhotoFolderTest::AddJpeg(const std::string& name, int width, int height) const {
  return AddPicture(name, MakeTestJpeg(width, height));
}

void PhotoFolderTest::ListPhotoDirs(const std::vector<std::string>& dirs) const {
  std::string text;
  for (const std::string& dir : dirs) text += dir + "\r\n";
  Write("Photodirs.txt", text);
}

// rfind at position 0 matches only at the start of a line.
int CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) ++count;
  return count;
}

std::string PictureHeader(const std::string& contentType) {
  return "HTTP/1.0 200 OK\r\ncontent-type: " + contentType + "\r\n\r\n";
}

// Expected page when a failure comes before any output: the usual HTML header, then the message.
std::string ExceptionPage(const std::string& message) {
  return "HTTP/1.0 200 OK\r\ncontent-type: text/html\r\n\r\n<html><body>Unhandled Exception: " + message +
         "</body></html>\r\n";
}
