"""The update service an updater test talks to: HTTPS on 127.0.0.1 with a certificate from an
authority made for the test (the launcher is told to trust it through TANDREL_UPDATE_CA_FILE),
answering the three questions of the update check and serving the archive.

Everything about what the service offers is set up here, so that a signed archive (or any
other change to what an update is) needs a change in this one place."""

import io
import os
import subprocess
import unittest
import zipfile

from desktop import SOURCE_DIR, wait_until


def _openssl(args, cwd):
    subprocess.run(["openssl"] + args, cwd=cwd, check=True, capture_output=True)


def signing_key():
    """The private half of the key the installed launcher trusts: the build makes one of its
    own when no publisher's key is named. A build that names one cannot be tested this way."""
    key = os.environ.get("TANDREL_UPDATE_DEV_SIGNING_KEY", "")
    if not key or not os.path.exists(key):
        raise unittest.SkipTest("this build trusts a publisher's key, not a key of its own")
    return key


class UpdateService:
    def __init__(self, desktop):
        self.desktop = desktop
        self.dir = desktop.path("update-service")
        os.makedirs(os.path.join(self.dir, "answers"))
        os.makedirs(os.path.join(self.dir, "files"))
        self._make_certificates()
        port_file = os.path.join(self.dir, "port")
        desktop.spawn("update-service", [
            "/usr/bin/python3", os.path.join(SOURCE_DIR, "tests", "support",
                                             "https_update_fixture.py"),
            "--cert", os.path.join(self.dir, "server.pem"),
            "--key", os.path.join(self.dir, "server.key"),
            "--dir", self.dir, "--port-file", port_file])
        wait_until("the update service", lambda: os.path.exists(port_file), 15)
        with open(port_file) as f:
            self.port = int(f.read())
        self.address = "https://127.0.0.1:%d" % self.port

    @property
    def authority(self):
        """The PEM file a program must trust to talk to this service."""
        return os.path.join(self.dir, "ca.pem")

    def _make_certificates(self):
        key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        _openssl(["req", "-x509"] + key + [
            "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Test updates",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign"], self.dir)
        with open(os.path.join(self.dir, "server.ext"), "w") as f:
            f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                    "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
        _openssl(["req", "-new"] + key + ["-keyout", "server.key", "-out", "server.csr",
                                          "-subj", "/CN=127.0.0.1"], self.dir)
        _openssl(["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                  "-CAcreateserial", "-out", "server.pem", "-days", "2",
                  "-extfile", "server.ext"], self.dir)

    def _answer(self, what, text):
        with open(os.path.join(self.dir, "answers", what), "wb") as f:
            f.write(text.encode())

    def offer(self, version, files, name="update.zip"):
        """Offers `version` as an archive holding `files` ({name: (bytes, mode)}); the
        archive's program of the same name as the archive is what the updater starts."""
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w") as z:
            for entry, (content, mode) in files.items():
                info = zipfile.ZipInfo(entry)
                info.external_attr = (0o100000 | mode) << 16
                z.writestr(info, content)
        archive = data.getvalue()
        path = os.path.join(self.dir, "files", name)
        with open(path, "wb") as f:
            f.write(archive)
        # The launcher unpacks only an archive signed with the key its build trusts.
        _openssl(["pkeyutl", "-sign", "-rawin", "-inkey", signing_key(), "-in", path,
                  "-out", path + ".sig"], self.dir)
        self._answer("file", "%s/%s" % (self.address, name))
        self._answer("versionString", version)
        self._answer("size", str(len(archive)))

    def requests(self):
        try:
            with open(os.path.join(self.dir, "requests.log")) as f:
                return f.read().splitlines()
        except OSError:
            return []
