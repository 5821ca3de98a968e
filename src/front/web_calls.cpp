/*
 * Each call forwards to the engine of the global Mainform, so these may be used only while main
 * has it set, during the engine's Execute.
 */
#include "front/web_calls.h"

#include "front/mainform.h"

std::string GetServerVariable(const std::string& name) { return Mainform->GeneralHttpEngine1.GetServerVariable(name); }
const std::vector<std::string>& ServerVariableList() { return Mainform->GeneralHttpEngine1.ServerVariableList(); }
void SendLine(const std::string& text) { Mainform->GeneralHttpEngine1.SendLine(text); }
void FlushOutput() { Mainform->GeneralHttpEngine1.FlushOutput(); }
void SendStream(TMemoryStream& stream) { Mainform->GeneralHttpEngine1.SendStream(stream); }
void SetContentType(const std::string& contentType) { Mainform->GeneralHttpEngine1.SetAutoContentType(contentType); }
