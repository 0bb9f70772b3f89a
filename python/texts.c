/* Reading the program's texts: the bytes of a str or bytes-like argument,
 * held for a call and wiped after it, the C interface's verdict on one it
 * refused, and the hexadecimal text of bytes. */
#include <Python.h>
#include <sodium.h>

#include "module.h"

/* Holds a buffer of `object`: 0, or -1 with no error set when it has none,
 * or -2 when it has one that is not contiguous (a memoryview's slice with a
 * step, say), which no call here reads. */
int buffer_get(PyObject* object, Py_buffer* view) {
  if (PyObject_GetBuffer(object, view, PyBUF_SIMPLE) == 0) return 0;
  PyErr_Clear();
  if (PyObject_GetBuffer(object, view, PyBUF_STRIDES) < 0) {
    PyErr_Clear();
    return -1;
  }
  PyBuffer_Release(view);
  return -2;
}

/* The advice for a buffer that is not contiguous. */
const char not_contiguous[] = " (not contiguous): pass a contiguous copy, bytes(data)";

int text_get(PyObject* object, const char* call, Text* text) {
  text->object = object;
  text->utf8 = NULL;
  text->has_view = 0;
  if (PyUnicode_Check(object)) {
    char* data;
    Py_ssize_t size;
    text->utf8 = PyUnicode_AsUTF8String(object);
    if (text->utf8 == NULL || PyBytes_AsStringAndSize(text->utf8, &data, &size) < 0) {
      Py_CLEAR(text->utf8);
      return -1;
    }
    text->data = (const uint8_t*)data;
    text->size = (size_t)size;
    return 0;
  }
  int got = buffer_get(object, &text->view);
  if (got < 0) {
    wrong_type(object, call, got == -2 ? not_contiguous : "");
    return -1;
  }
  text->has_view = 1;
  text->data = text->view.buf;
  text->size = (size_t)text->view.len;
  return 0;
}

void text_release(Text* text) {
  /* Python shares the bytes of no byte and of one: only an object the call
   * alone holds is its own to wipe. */
  if (text->utf8 != NULL && Py_REFCNT(text->utf8) == 1) {
    sodium_memzero(PyBytes_AsString(text->utf8), text->size);
  }
  Py_XDECREF(text->utf8);
  if (text->has_view) PyBuffer_Release(&text->view);
}

/* Raises the error of a text of `kind` (a qv_text_kind) that its reader
 * refused: the C interface's verdict on it in the program's words, after
 * the status's sentence. BadKeyError for a key text of the wrong number of
 * digits, BadTextError for any other. */
PyObject* raise_refused(int kind, const Text* text) {
  struct qv_verdict verdict;
  int status = qv_judge_text(&verdict, kind, (const char*)text->data, text->size);
  size_t length = 0;
  char words[512];
  if (qv_verdict_text(words, sizeof words, &length, &verdict) != QV_OK) words[0] = '\0';
  PyObject* error_kind =
      kind != QV_TEXT_SEALED && verdict.position == 0 ? BadKeyError : BadTextError;
  return raise_error_of(error_kind, status,
                        PyUnicode_FromFormat("%s: %s", qv_status_text(status), words), &verdict);
}

/* A new str of the lower-case digits of `size` bytes, written by the C
 * interface into memory wiped before it is freed when `secret` is 1. */
PyObject* hex_text(const uint8_t* bytes, size_t size, int secret) {
  if (size > ((size_t)PY_SSIZE_T_MAX - 1) / 2) return PyErr_NoMemory();
  char* digits = PyMem_Malloc(2 * size + 1);
  if (digits == NULL) return PyErr_NoMemory();
  int status = qv_to_hex(digits, 2 * size + 1, bytes, size);
  PyObject* text = status == QV_OK ? PyUnicode_DecodeASCII(digits, (Py_ssize_t)(2 * size), NULL)
                                   : raise_status(status, NULL);
  if (secret) sodium_memzero(digits, 2 * size + 1);
  PyMem_Free(digits);
  return text;
}
