/*
 * Saves a libxml2 tree as formatted GB2312 into path plus ".tmp", syncs and closes that file, then
 * renames it over path.
 */
#include "durable_write.h"

#include <libxml/xmlsave.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace quill::bench {

void writeDurably(xmlDocPtr doc, const std::string& path) {
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  xmlSaveCtxtPtr save = xmlSaveToFd(fd, "GB2312", XML_SAVE_FORMAT);
  xmlSaveDoc(save, doc);
  xmlSaveClose(save);
  ::fsync(fd);
  ::close(fd);
  std::rename(temp.c_str(), path.c_str());
}

}  // namespace quill::bench
