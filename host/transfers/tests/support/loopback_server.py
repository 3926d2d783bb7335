"""A small HTTP(S) server on loopback for the host's transfer and updater tests.

It stands in for the file storage (presigned form posts, download URLs) and the update
endpoint, which the local service does not serve to these tests. Routes are read from
<state>/routes.json on every request, so a test can change them while the server runs; every
request is appended to <state>/requests.jsonl before it is answered. The first line printed is
the bound port.
"""
import argparse
import base64
import email.parser
import email.policy
import json
import os
import ssl
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

never = threading.Event()


def clean(text):
    """Header text as the client's UTF-8, whatever the parser left in it."""
    if text is None:
        return None
    return str(text).encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def parse_multipart(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    parts = []
    for part in message.iter_parts():
        parts.append({
            "headers": [[k, clean(v)] for k, v in part.raw_items()],
            "name": clean(part.get_param("name", header="content-disposition")),
            "filename": clean(part.get_param("filename", header="content-disposition")),
            "content_type": next((clean(v) for k, v in part.raw_items() if k.lower() == "content-type"), None),
            "data": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
        })
    return parts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        state = self.server.state
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode(),
        }
        content_type = self.headers.get("Content-Type") or ""
        if content_type.startswith("multipart/form-data"):
            record["parts"] = parse_multipart(content_type, body)
        with self.server.lock:
            with open(os.path.join(state, "requests.jsonl"), "a") as log:
                log.write(json.dumps(record) + "\n")

        try:
            with open(os.path.join(state, "routes.json")) as f:
                routes = json.load(f)
        except FileNotFoundError:
            routes = {}
        route = routes.get(self.path) or routes.get(self.path.split("?")[0])
        if route is None:
            route = {"status": 404, "body": "not found"}
        if route.get("hang"):
            never.wait()
            return
        if "body_file" in route:
            with open(os.path.join(state, route["body_file"]), "rb") as f:
                payload = f.read()
        else:
            payload = route.get("body", "").encode()
        declared = route.get("declared_length", len(payload))
        self.send_response(route.get("status", 200))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        if route.get("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            step = max(1, len(payload) // 4)
            for i in range(0, len(payload), step):
                piece = payload[i:i + step]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_header("Content-Length", str(declared))
            self.end_headers()
            self.wfile.write(payload)
        if declared != len(payload):
            self.close_connection = True

    do_GET = handle_any
    do_POST = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = ThreadingHTTPServer((args.host, 0), Handler)
    server.daemon_threads = True
    server.state = args.state
    server.lock = threading.Lock()
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
