/* quorvaline._quorvaline: the C interface as Python types and functions.
 * This file defines the module and initialises it: its exception classes,
 * its types and its constants.
 *
 * Built against the limited API of Python 3.9 (Py_LIMITED_API, set by the
 * build), so that one module serves every CPython from 3.9 on: the types are
 * heap types made from specs, reached through the module's globals.
 *
 * Keys live in the objects' own C memory and private keys are wiped there
 * when they are destroyed; every result is a new object written by the C
 * interface, and a copy this module makes of a private key's text is wiped
 * before it is freed. Sealing, opening and key generation run without the
 * GIL: their inputs are held (buffers exported, keys referenced) for the
 * whole call. */
#include "module.h"

#include <Python.h>
#include <sodium.h>
#include <stdio.h>

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    .m_name = "quorvaline._quorvaline",
    .m_doc = "The quorvaline engine, linked in: see the package quorvaline.",
    .m_size = -1,
    .m_methods = sealing_functions,
};

/* Adds `object` to the module as `name`, keeping the caller's reference. */
static int add_object(PyObject* module, const char* name, PyObject* object) {
  Py_INCREF(object);
  if (PyModule_AddObject(module, name, object) == 0) return 0;
  Py_DECREF(object);
  return -1;
}

/* Adds a new exception class quorvaline.NAME to the module. */
static PyObject* add_error(PyObject* module, const char* name, const char* doc, PyObject* bases) {
  char qualified[64];
  snprintf(qualified, sizeof qualified, "quorvaline.%s", name);
  PyObject* kind = PyErr_NewExceptionWithDoc(qualified, doc, bases, NULL);
  if (kind != NULL && add_object(module, name, kind) < 0) Py_CLEAR(kind);
  return kind;
}

/* Adds a heap type made from `spec` (a PyType_Spec) to the module as `name`. */
static PyObject* add_type(PyObject* module, const char* name, PyType_Spec* spec) {
  PyObject* type = PyType_FromSpec(spec);
  if (type != NULL && add_object(module, name, type) < 0) Py_CLEAR(type);
  return type;
}

PyMODINIT_FUNC PyInit__quorvaline(void) {
  if (sodium_init() < 0) {
    PyErr_SetString(PyExc_ImportError, qv_status_text(QV_ERR_LIBRARY_UNAVAILABLE));
    return NULL;
  }
  PyObject* module = PyModule_Create(&module_definition);
  if (module == NULL) return NULL;
  PyObject* value_errors = NULL;
  int failed =
      (Error = add_error(module, "Error",
                         "A failure of quorvaline: .status is the C interface's status, and the\n"
                         "message its sentence, with what went wrong after it. For a refused\n"
                         "text, .position is its first character that is not a digit, counted\n"
                         "from 1 as the program counts, and .hint names what it seems to be\n"
                         "instead (\"FILE_NAME\", \"SEALED_WHERE_KEY\", ...); else both are None.",
                         NULL)) == NULL ||
      (AuthenticationError =
           add_error(module, "AuthenticationError",
                     "A sealed message that does not open: wrong keys, an altered message,\n"
                     "one shorter than its header, or one whose one-time key is of small\n"
                     "order.",
                     Error)) == NULL ||
      (value_errors = PyTuple_Pack(2, Error, PyExc_ValueError)) == NULL ||
      (BadKeyError = add_error(module, "BadKeyError",
                               "A key the caller passed of the wrong size (a key text of the\n"
                               "wrong number of digits), or a public key of small order.",
                               value_errors)) == NULL ||
      (BadTextError = add_error(module, "BadTextError",
                                "A text that is not a key text or a sealed message's text, or\n"
                                "such a text given as bytes where the bytes it stands for are due.",
                                value_errors)) == NULL ||
      (MessageTooLongError =
           add_error(module, "MessageTooLongError",
                     "A message longer than MESSAGE_LIMIT, which the quorvaline program\n"
                     "could not open; .status is QV_ERR_INVALID_ARGUMENT.",
                     value_errors)) == NULL ||
      (PublicKeyType = add_type(module, "PublicKey", &PublicKey_spec)) == NULL ||
      (PrivateKeyType = add_type(module, "PrivateKey", &PrivateKey_spec)) == NULL ||
      PyModule_AddIntConstant(module, "KEY_BYTES", QV_KEY_BYTES) < 0 ||
      PyModule_AddIntConstant(module, "SEAL_OVERHEAD", QV_SEAL_OVERHEAD) < 0 ||
      PyModule_AddIntConstant(module, "MESSAGE_LIMIT", (long)QV_MESSAGE_LIMIT) < 0 ||
      PyModule_AddStringConstant(module, "SEALED_TEXT_PREFIX", QV_SEALED_TEXT_PREFIX) < 0 ||
      PyModule_AddStringConstant(module, "__version__", qv_version()) < 0;
  Py_XDECREF(value_errors);
  if (failed) {
    Py_DECREF(module);
    return NULL;
  }
  return module;
}
