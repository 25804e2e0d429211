-- The count of calls a run has made, kept where run.py reads it however the run ends.
--
-- The file gl_fuzz_count in the working directory is mapped shared into memory: each count
-- stored lands in the file's pages without a system call, and the kernel keeps them when
-- the process dies by any signal, SIGKILL too. run.py places this file as
-- data/gl_fuzz_count.lua; loading it returns the function that stores a count (one that
-- does nothing where LuaJIT's FFI or the mapping is not to be had).
local COUNT_FILE = "gl_fuzz_count"
local O_RDWR, PROT_READ_WRITE, MAP_SHARED = 2, 3, 1

local function ignore() end

local ok, ffi = pcall(require, "ffi")
if not ok then return ignore end
pcall(ffi.cdef, [[
int open(const char* path, int flags, ...);
int close(int fd);
void* mmap(void* address, size_t length, int protection, int flags, int fd, long offset);
]])

-- The file is made whole first (an 8-byte zero) so that the mapping has a page behind it.
local file = io.open(COUNT_FILE, "wb")
if not file then return ignore end
file:write(string.rep("\0", 8))
file:close()
-- Without a mapping the file goes too: a count that stays 0 would tell a wrong story.
local fd = ffi.C.open(COUNT_FILE, O_RDWR)
local mapped = fd >= 0 and ffi.C.mmap(nil, 8, PROT_READ_WRITE, MAP_SHARED, fd, 0)
if fd >= 0 then ffi.C.close(fd) end
if not mapped or ffi.cast("intptr_t", mapped) == -1 then
  os.remove(COUNT_FILE)
  return ignore
end
local slot = ffi.cast("double*", mapped)

return function(calls) slot[0] = calls end
