#pragma once
// An export the technician asked for (levels, lists, a channel history): written through the
// safe save, and said in the log either way.

#include <QString>

#include <string_view>

class PageHost;

// False when the file could not be written (the previous one is then unchanged).
bool WriteExport(PageHost& host, const QString& path, std::string_view text);
