/* Sealing and opening: the module's functions encrypt and decrypt, without
 * the GIL, the errors of a message that did not open, and a sealed
 * message's text both ways (to_text, from_text). */
#include <Python.h>
#include <stdio.h>

#include "module.h"

/* A bytes-like argument of the call, its buffer held in `view`, or
 * TypeError saying what to pass: `advice` follows for a str. */
static int bytes_get(PyObject* object, Py_buffer* view, const char* call, const char* argument,
                     const char* advice) {
  /* A str is turned away before its buffer is asked for, and counts as -1, the same as an object
     with no buffer. Only a return of 0 leaves a view held, which the caller must then release. */
  int got = PyUnicode_Check(object) ? -1 : buffer_get(object, view);
  if (got == 0) return 0;
  /* The longest text built here today, for encrypt's 'message', takes 47 characters and the final
     NUL. snprintf would cut a longer one short, not overrun. */
  char what[96];
  snprintf(what, sizeof what, "%s() argument '%s' must be bytes-like", call, argument);
  /* Three endings: a buffer that is not contiguous gets the advice to copy it, a str gets the
     caller's advice, and anything else gets none. */
  wrong_type(object, what, got == -2 ? not_contiguous : PyUnicode_Check(object) ? advice : "");
  return -1;
}

/* Refuses a message the quorvaline program could not open. */
static int within_limit(size_t message_size) {
  /* The limit itself is allowed. Both callers pass the size of the plaintext, so a sealed message
     may be longer than the limit by QV_SEAL_OVERHEAD. */
  if (message_size <= QV_MESSAGE_LIMIT) return 0;
  /* The shift by 20 turns bytes into MiB, 1 MiB being 1048576 bytes. */
  raise_error(
      MessageTooLongError, QV_ERR_INVALID_ARGUMENT,
      PyUnicode_FromFormat("a message is at most %zu MiB (%zu bytes), the most the quorvaline "
                           "program seals and opens, not %zu bytes",
                           QV_MESSAGE_LIMIT >> 20, QV_MESSAGE_LIMIT, message_size));
  return -1;
}

/* The arguments of encrypt and decrypt, named `names`: a PrivateKey, a
 * PublicKey and a bytes-like object, its buffer held in `bytes`; or
 * TypeError, `advice` following for a str in place of the bytes. */
static int sealing_arguments(PyObject* args, PyObject* kwargs, const char* call, char** names,
                             const char* advice, PyObject** private_key, PyObject** public_key,
                             Py_buffer* bytes) {
  /* Python puts the name after the colon into its own argument errors. "OOO:encrypt" takes 11
     characters and the NUL; with 16 there is room for a call name of up to 11 characters, and a
     longer one would be cut. */
  char format[16];
  snprintf(format, sizeof format, "OOO:%s", call);
  PyObject* bytes_object;
  /* The buffer is taken last, so a failure at any step leaves nothing to release. The two keys are
     borrowed references, kept alive by the call's own arguments until it returns. */
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, names, private_key, public_key,
                                   &bytes_object) ||
      key_check(*private_key, PrivateKeyType, call, names[0]) < 0 ||
      key_check(*public_key, PublicKeyType, call, names[1]) < 0 ||
      bytes_get(bytes_object, bytes, call, names[2], advice) < 0) {
    return -1;
  }
  return 0;
}

/* Takes the arguments, checks the size, seals into a new bytes object without the GIL, then
   releases the buffer on every path before it reports. */
static PyObject* encrypt(PyObject* module, PyObject* args, PyObject* kwargs) {
  (void)module;
  /* The order is fixed by sealing_arguments: private key, public key, bytes. The NULL ends the
     list for Python's parser. */
  static char* names[] = {"sender_private_key", "recipient_public_key", "message", NULL};
  PyObject *sender, *recipient;
  Py_buffer message;
  if (sealing_arguments(args, kwargs, "encrypt", names,
                        ": pass its bytes, message.encode() for its UTF-8", &sender, &recipient,
                        &message) < 0) {
    return NULL;
  }
  /* These two values stand when the size check or the allocation fails: the status stays QV_OK,
     the branch for errors below is skipped, and NULL is returned with the exception already set. */
  PyObject* sealed = NULL;
  int status = QV_OK;
  /* The size is checked before the overhead is added and memory is asked for. The new object's
     bytes are not initialised; qv_seal fills them, which is allowed only while no other code holds
     the object. */
  if (within_limit((size_t)message.len) == 0 &&
      (sealed = PyBytes_FromStringAndSize(NULL, message.len + QV_SEAL_OVERHEAD)) != NULL) {
    size_t length;
    uint8_t* out = (uint8_t*)PyBytes_AsString(sealed);
    /* All pointers into Python objects are settled before the GIL goes, apart from plain field
       reads. The held view keeps message.buf in place meanwhile, and no Python call may be made
       until the restore. */
    PyThreadState* thread = PyEval_SaveThread();
    status =
        qv_seal(out, (size_t)message.len + QV_SEAL_OVERHEAD, &length, ((KeyObject*)sender)->bytes,
                ((KeyObject*)recipient)->bytes, message.buf, (size_t)message.len);
    PyEval_RestoreThread(thread);
  }
  PyBuffer_Release(&message);
  if (status != QV_OK) {
    /* A status other than QV_OK can only come from qv_seal, which runs only when sealed was made,
       so it is not NULL here. */
    Py_DECREF(sealed);
    return raise_status(status, NULL);
  }
  return sealed;
}

/* The error of sealed bytes that did not open: BadTextError when they hold
 * one of the program's texts instead, naming from_text; BadKeyError when
 * the sender's key is of small order; AuthenticationError for whatever else
 * is wrong in the message, its own one-time key included. */
static PyObject* raise_not_opened(const Py_buffer* sealed, const KeyObject* sender, int status) {
  /* Asked only after opening has failed, so a sealed message that opens is never turned away for
     looking like a text. */
  if ((status == QV_ERR_AUTHENTICATION || status == QV_ERR_MESSAGE_TOO_SHORT) &&
      qv_is_text(QV_TEXT_SEALED, sealed->buf, (size_t)sealed->len)) {
    return raise_error(BadTextError, QV_ERR_INVALID_HEX,
                       PyUnicode_FromString("the sealed message given is a text given as bytes: "
                                            "read it with quorvaline.from_text(sealed) and pass "
                                            "the bytes it gives"));
  }
  /* One status covers two different keys. Checking the sender's key again tells them apart: if it
     is bad, the caller passed a bad key; if it passes, the fault is in the message's own key. */
  if (status == QV_ERR_LOW_ORDER_POINT) {
    if (qv_check_public_key(sender->bytes) != QV_OK) {
      return raise_status(status, "the sender's public key is of small order");
    }
    return raise_error(AuthenticationError, status,
                       PyUnicode_FromFormat("%s: the message's one-time key is of small order, "
                                            "which no sender's seal gives",
                                            qv_status_text(status)));
  }
  return raise_status(status, NULL);
}

/* Mirrors encrypt with the key roles swapped: the private key is now the recipient's and the
   public key the sender's. The buffer is held longer here, as the error is worked out from it. */
static PyObject* decrypt(PyObject* module, PyObject* args, PyObject* kwargs) {
  (void)module;
  static char* names[] = {"recipient_private_key", "sender_public_key", "sealed", NULL};
  PyObject *recipient, *sender;
  Py_buffer sealed;
  if (sealing_arguments(args, kwargs, "decrypt", names,
                        ": read a sealed message's text with quorvaline.from_text(text)",
                        &recipient, &sender, &sealed) < 0) {
    return NULL;
  }
  /* The plaintext's size. A message of QV_SEAL_OVERHEAD + 5 bytes gives 5; one shorter than the
     overhead gives 0, where a bare subtraction would wrap to a huge size. qv_open still gets the
     true length and judges it. */
  size_t size = (size_t)sealed.len > QV_SEAL_OVERHEAD ? (size_t)sealed.len - QV_SEAL_OVERHEAD : 0;
  PyObject* plaintext = NULL;
  int status = QV_OK;
  /* If either step fails, status stays QV_OK and plaintext NULL, so the function falls through to
     the release and returns NULL with the exception set. */
  if (within_limit(size) == 0 &&
      (plaintext = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)size)) != NULL) {
    /* The empty bytes object is shared: nothing may be written to it. */
    uint8_t* out = size == 0 ? NULL : (uint8_t*)PyBytes_AsString(plaintext);
    size_t length;
    /* Both keys and the held view outlive this stretch, and the plaintext object is not yet known
       to any other thread. */
    PyThreadState* thread = PyEval_SaveThread();
    status = qv_open(out, size, &length, ((KeyObject*)recipient)->bytes,
                     ((KeyObject*)sender)->bytes, sealed.buf, (size_t)sealed.len);
    PyEval_RestoreThread(thread);
  }
  if (status != QV_OK) {
    Py_CLEAR(plaintext); /* qv_open zeroed what it had written */
    /* The result is not needed: plaintext is NULL by now and is what gets returned, with the
       exception set here. */
    raise_not_opened(&sealed, (const KeyObject*)sender, status);
  }
  /* Must come after raise_not_opened, which reads the sealed bytes again to see whether they are a
     text. */
  PyBuffer_Release(&sealed);
  return plaintext;
}

/* Turns any bytes into digits without checking that they are a sealed message. The 0 says they are
   not secret, so hex_text does not wipe its buffer. */
static PyObject* to_text(PyObject* module, PyObject* argument) {
  (void)module;
  Py_buffer sealed;
  if (bytes_get(argument, &sealed, "to_text", "sealed", ": it is already a text") < 0) return NULL;
  PyObject* text = hex_text(sealed.buf, (size_t)sealed.len, 0);
  PyBuffer_Release(&sealed);
  return text;
}

/* Decodes into a scratch buffer first, because blanks, line breaks and a prefix make the final
   length unknown until the whole text has been read. */
static PyObject* from_text(PyObject* module, PyObject* argument) {
  (void)module;
  Text text;
  if (text_get(argument, "from_text() takes a str or a bytes-like object", &text) < 0) return NULL;
  PyObject* sealed = NULL;
  /* Two digits make one byte, so half the text's size is always enough: 7 characters hold at most
     3 bytes. The extra byte keeps the request above zero for an empty text; qv_sealed_from_text is
     told only of size / 2. */
  uint8_t* digits = PyMem_Malloc(text.size / 2 + 1);
  if (digits == NULL) {
    PyErr_NoMemory();
  } else {
    size_t length = 0;
    int status =
        qv_sealed_from_text(digits, text.size / 2, &length, (const char*)text.data, text.size);
    /* Copies just the length decoded, which skipped characters can make smaller than the buffer.
       raise_refused judges the text again to find what is wrong, so text_release has to wait until
       after it. */
    sealed = status == QV_OK ? PyBytes_FromStringAndSize((const char*)digits, (Py_ssize_t)length)
                             : raise_refused(QV_TEXT_SEALED, &text);
    PyMem_Free(digits);
  }
  text_release(&text);
  return sealed;
}

/* encrypt and decrypt take a third parameter for keywords, which PyCFunction lacks. The cast by
   way of void (*)(void) avoids a compiler warning, and METH_KEYWORDS makes Python call them with
   all three. */
PyMethodDef sealing_functions[] = {
    {"encrypt", (PyCFunction)(void (*)(void))encrypt, METH_VARARGS | METH_KEYWORDS,
     PyDoc_STR("encrypt(sender_private_key, recipient_public_key, message)\n--\n\n"
               "Seals message (any bytes-like object, possibly empty, at most\n"
               "MESSAGE_LIMIT bytes) from the holder of sender_private_key to the\n"
               "holder of recipient_public_key, and gives the sealed message:\n"
               "len(message) + SEAL_OVERHEAD new bytes, a fresh one-time key and nonce\n"
               "each time. Runs without the GIL.\n\n"
               "Raises MessageTooLongError for a message longer than MESSAGE_LIMIT,\n"
               "which the quorvaline program could not open, and BadKeyError when the\n"
               "recipient's key is of small order.")},
    {"decrypt", (PyCFunction)(void (*)(void))decrypt, METH_VARARGS | METH_KEYWORDS,
     PyDoc_STR("decrypt(recipient_private_key, sender_public_key, sealed)\n--\n\n"
               "Opens a sealed message (any bytes-like object) and gives its plaintext\n"
               "as new bytes, only if it is unaltered, sealed to the holder of\n"
               "recipient_private_key by the holder of the private key of\n"
               "sender_public_key. Runs without the GIL.\n\n"
               "Raises AuthenticationError for a message that does not open, whatever\n"
               "is wrong in it: wrong keys, an altered or truncated message, or its\n"
               "one-time key of small order (.status says which); BadTextError for\n"
               "bytes that do not open and hold one of the program's texts instead\n"
               "(read those with from_text first); BadKeyError when the sender's key\n"
               "is of small order; MessageTooLongError past MESSAGE_LIMIT. The plaintext is\n"
               "a Python object, freed but not wiped by Python; a failure leaves none.")},
    {"to_text", to_text, METH_O,
     PyDoc_STR("to_text(sealed)\n--\n\n"
               "The sealed message as text: its lower-case hexadecimal digits, as the\n"
               "program writes them after \"" QV_SEALED_TEXT_PREFIX "\" and reads them.")},
    {"from_text", from_text, METH_O,
     PyDoc_STR("from_text(text)\n--\n\n"
               "The sealed message of a text, str or bytes, read as the program reads\n"
               "one: the line encrypt writes, \"" QV_SEALED_TEXT_PREFIX
               "\" and one trailing newline\n"
               "(\\n or \\r\\n) each optional, hexadecimal digits of either case, with\n"
               "the blanks and line breaks of a text wrapped over lines skipped.\n\n"
               "Raises BadTextError for any other text, naming the first character\n"
               "that is not a digit and where it is, counted as the program counts\n"
               "(.position), and what the text seems to be instead (.hint).")},
    {NULL, NULL, 0, NULL},
};
