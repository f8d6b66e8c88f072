#include "net/NetTools.h"

#include "app/TForm1.h"

NetTools::NetTools(TForm1& form) : form_(form) {}

void NetTools::ListLocalAdapters() {}
