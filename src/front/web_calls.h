// The web engine operations the program calls, on the one response of the
// current request.
#pragma once

#include <string>
#include <vector>

#include "platform/memory_stream.h"

std::string GetServerVariable(const std::string& name);
const std::vector<std::string>& ServerVariableList();
void SendLine(const std::string& text);
void FlushOutput();
void SendStream(TMemoryStream& stream);
// Sets the response's content type (effective until the header is written).
void SetContentType(const std::string& contentType);
