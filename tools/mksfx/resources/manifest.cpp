/*
 * Builds the application manifest as CRLF-terminated XML text and reads the execution level back
 * out of any manifest text. MakeManifest splices one of two level words into a fixed template, and
 * ExecutionLevel is a plain text search rather than an XML parse, so it works directly on the
 * bytes SummariseResources pulls from an image.
 */
#include "tools/mksfx/resources/manifest.h"

namespace mksfx {

// The compatibility ids are Microsoft's, one per Windows version (Vista, 7, 8, 8.1, 10 and
// 11): declaring them keeps Windows from applying the shims it reserves for old programs.
// No DPI awareness: see docs/mksfx.md.
std::string MakeManifest(bool admin) {
  // The std::string wrapper makes the first + a string concatenation; the rest of the text is
  // adjacent literals joined by the compiler.
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
             "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
             "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
             "    <security>\r\n"
             "      <requestedPrivileges>\r\n"
             "        <requestedExecutionLevel level=\"") +
         (admin ? "requireAdministrator" : "asInvoker") +
         "\" uiAccess=\"false\"/>\r\n"
         "      </requestedPrivileges>\r\n"
         "    </security>\r\n"
         "  </trustInfo>\r\n"
         "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\r\n"
         "    <application>\r\n"
         "      <supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>\r\n"
         "      <supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\r\n"
         "      <supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>\r\n"
         "      <supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\r\n"
         "      <supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\r\n"
         "    </application>\r\n"
         "  </compatibility>\r\n"
         "</assembly>\r\n";
}

// Takes the first requestedExecutionLevel element and the quoted text after its level attribute;
// for example, `<requestedExecutionLevel level="asInvoker" uiAccess="false"/>` gives "asInvoker".
std::string ExecutionLevel(const std::string& manifest) {
  const std::string element = "<requestedExecutionLevel";
  const size_t start = manifest.find(element);
  if (start == std::string::npos) return "";
  const size_t end = manifest.find('>', start);
  const std::string attribute = "level=\"";
  const size_t level = manifest.find(attribute, start);
  // A level attribute that starts after the element's '>' belongs to some later element, so it is
  // not taken as this one's.
  if (level == std::string::npos || level > end) return "";
  const size_t value = level + attribute.size();
  // The value runs up to the next double quote; with no closing quote the result is "".
  const size_t close = manifest.find('"', value);
  return close == std::string::npos ? "" : manifest.substr(value, close - value);
}

}  // namespace mksfx
