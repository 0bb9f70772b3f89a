/* The buffer protocol for a module built against the limited API of Python
 * 3.9, which leaves it out; 3.11 added it to the limited API as it was.
 * Py_buffer's layout and the two functions have not changed since Python
 * 3.3, and every interpreter from 3.9 on exports them, so that a module
 * declaring them as 3.11's headers do runs on each. Holding a buffer is
 * what lets a call work on a bytearray or a memoryview without the GIL and
 * without a copy: while it is held, the object cannot resize or free it. */
#ifndef QUORVALINE_PYTHON_BUFFER_H
#define QUORVALINE_PYTHON_BUFFER_H

#include <Python.h>

#if defined(Py_LIMITED_API) && Py_LIMITED_API + 0 < 0x030B0000
typedef struct {
  void* buf;
  PyObject* obj;
  Py_ssize_t len;
  Py_ssize_t itemsize;
  int readonly;
  int ndim;
  char* format;
  Py_ssize_t* shape;
  Py_ssize_t* strides;
  Py_ssize_t* suboffsets;
  void* internal;
} Py_buffer;

#define PyBUF_SIMPLE 0
#define PyBUF_STRIDES (0x0010 | 0x0008)

PyAPI_FUNC(int) PyObject_GetBuffer(PyObject* exporter, Py_buffer* view, int flags);
PyAPI_FUNC(void) PyBuffer_Release(Py_buffer* view);
#endif

#endif /* QUORVALINE_PYTHON_BUFFER_H */
