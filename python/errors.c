/* The module's errors: its exception classes, and the exceptions it raises
 * with the C interface's status, a refused text's position and hint, and
 * TypeError naming what was passed. */
#include <Python.h>
#include <stdarg.h>

#include "module.h"

PyObject* Error;
PyObject* AuthenticationError;
PyObject* BadKeyError;
PyObject* BadTextError;
PyObject* MessageTooLongError;

/* The names of the C interface's hints (QV_HINT_ less its prefix), for a
 * refused text's .hint. */
static const char* const hint_names[] = {
    NULL,
    "FILE_NAME",
    "WHOLE_KEYGEN_LINE",
    "KEYGEN_FIRST_LINE",
    "KEYGEN_PRIVATE_LINE",
    "KEYGEN_PUBLIC_LINE",
    "KEYGEN_CUT_SHORT",
    "ENCRYPT_LINE",
    "SEALED_WHERE_KEY",
    "CHARACTER_BEFORE_KEY",
    "NO_BREAK_AFTER_KEY",
    "UTF8_MARK",
    "UTF16_NOT_ASCII",
    "UTF16_WITHOUT_MARK",
    "UTF32",
    "NOT_ASCII",
    "NOT_TEXT",
    "CUT_IN_CHARACTER",
    "NOT_ITS_OWN_PUBLIC_KEY",
};

static PyObject* new_none(void) {
  Py_INCREF(Py_None);
  return Py_None;
}

/* Sets attribute `name` of `error` to `value` (taken); -1 on a failure. */
static int set_attribute(PyObject* error, const char* name, PyObject* value) {
  if (value == NULL) return -1;
  int set = PyObject_SetAttrString(error, name, value);
  Py_DECREF(value);
  return set;
}

/* Raises `kind` with `message` (taken), carrying `status` as .status and,
 * for a refused text (`verdict` not NULL), where and what it is as
 * .position (counted from 1, as the program counts) and .hint (a name, or
 * None for either when there is none); both None otherwise. */
PyObject* raise_error_of(PyObject* kind, int status, PyObject* message,
                         const struct qv_verdict* verdict) {
  if (message == NULL) return NULL;
  PyObject* error = PyObject_CallFunctionObjArgs(kind, message, NULL);
  Py_DECREF(message);
  if (error == NULL) return NULL;
  int hint = verdict == NULL ? QV_HINT_NONE : verdict->hint;
  PyObject* position =
      verdict == NULL || verdict->position == 0 ? new_none() : PyLong_FromSize_t(verdict->position);
  PyObject* hint_name =
      hint <= QV_HINT_NONE || hint >= (int)(sizeof hint_names / sizeof *hint_names)
          ? new_none()
          : PyUnicode_FromString(hint_names[hint]);
  if (set_attribute(error, "status", PyLong_FromLong(status)) == 0 &&
      set_attribute(error, "position", position) == 0 &&
      set_attribute(error, "hint", hint_name) == 0) {
    PyErr_SetObject(kind, error);
  }
  Py_DECREF(error);
  return NULL;
}

PyObject* raise_error(PyObject* kind, int status, PyObject* message) {
  return raise_error_of(kind, status, message, NULL);
}

/* Raises the exception of a C status, its message qv_status_text's sentence
 * and, when `format` is not NULL, a colon and what PyUnicode_FromFormat
 * makes of `format` and the arguments after it. */
PyObject* raise_status(int status, const char* format, ...) {
  PyObject* kind = Error;
  if (status == QV_ERR_AUTHENTICATION || status == QV_ERR_MESSAGE_TOO_SHORT) {
    kind = AuthenticationError;
  } else if (status == QV_ERR_INVALID_SIZE || status == QV_ERR_LOW_ORDER_POINT) {
    kind = BadKeyError;
  } else if (status == QV_ERR_INVALID_HEX) {
    kind = BadTextError;
  } else if (status == QV_ERR_OUT_OF_MEMORY) {
    return PyErr_NoMemory();
  }
  if (format == NULL)
    return raise_error(kind, status, PyUnicode_FromString(qv_status_text(status)));
  va_list arguments;
  va_start(arguments, format);
  PyObject* detail = PyUnicode_FromFormatV(format, arguments);
  va_end(arguments);
  if (detail == NULL) return NULL;
  PyObject* message = PyUnicode_FromFormat("%s: %U", qv_status_text(status), detail);
  Py_DECREF(detail);
  return raise_error(kind, status, message);
}

/* Raises TypeError: "`what`, not TYPE`advice`", TYPE the name of the type of
 * `object`. */
PyObject* wrong_type(PyObject* object, const char* what, const char* advice) {
  PyObject* name = PyObject_GetAttrString((PyObject*)Py_TYPE(object), "__qualname__");
  if (name != NULL) PyErr_Format(PyExc_TypeError, "%s, not %U%s", what, name, advice);
  Py_XDECREF(name);
  return NULL;
}

/* Raises TypeError as wrong_type does, the type named with its module when
 * it is another library's ("nacl.public.PrivateKey"). Gives -1. */
int wrong_type_named(PyObject* object, const char* what, const char* advice) {
  PyObject* type = (PyObject*)Py_TYPE(object);
  PyObject* module = PyObject_GetAttrString(type, "__module__");
  PyObject* name = PyObject_GetAttrString(type, "__qualname__");
  if (module != NULL && name != NULL) {
    if (PyUnicode_Check(module) && PyUnicode_CompareWithASCIIString(module, "builtins") != 0 &&
        PyUnicode_CompareWithASCIIString(module, "quorvaline") != 0) {
      PyErr_Format(PyExc_TypeError, "%s, not %U.%U%s", what, module, name, advice);
    } else {
      PyErr_Format(PyExc_TypeError, "%s, not %U%s", what, name, advice);
    }
  }
  Py_XDECREF(module);
  Py_XDECREF(name);
  return -1;
}
