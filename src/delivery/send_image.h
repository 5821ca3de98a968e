// Writing one picture file into the response as its whole body.
#pragma once

#include <string>

// Whether a path takes the JPEG route: its extension, upper-cased, is exactly "JPG".
bool HasJpgExtension(const std::string& path);

// Sends a JPEG file byte for byte as it lies on disk, once its headers
// have been read without error, as "image/jpeg".
void SendJpeg(const std::string& path);
// Sends a GIF file decoded and encoded anew, as "image/gif".
void SendGif(const std::string& path);
