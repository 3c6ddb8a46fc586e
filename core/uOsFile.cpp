#include "uOsFile.h"

namespace OsFile {

TCalls Calls = {&OpenRead, &Create, &ReadAt, &WriteAt, &Size, &Close, &Remove};

} // namespace OsFile
