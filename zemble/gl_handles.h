// Script-owned OpenGL object handles and the frame loop's deferred deletions.
#pragma once
