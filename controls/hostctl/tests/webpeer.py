#!/usr/bin/env python3
"""webpeer: the web server of the control's update tests, on a free loopback port.

    webpeer.py FOLDER

Serves FOLDER's files (http.server); a missing file gets the server's own
404 page (saying "Not Found" early). /cut/NAME sends NAME with a Content-Length 1000 bytes longer than
the file and then closes: a body cut short. Prints "webpeer: listening PORT"
once it listens, and serves until killed.
"""
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    # Short, as many servers' pages are: the words come in the first bytes.
    error_message_format = "<html><body><h1>%(code)d Not Found</h1></body></html>\n"

    def do_GET(self):
        if self.path.startswith("/cut/"):
            name = os.path.join(self.directory, os.path.basename(self.path[5:]))
            with open(name, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body) + 1000))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
            return
        super().do_GET()

    def log_message(self, *args):
        pass


def main():
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.HTTPServer(("127.0.0.1", 0), handler)
    print("webpeer: listening", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
