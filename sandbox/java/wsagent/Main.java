package wsagent;

import java.io.ByteArrayInputStream;
import java.io.InputStream;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

import org.apache.axis.configuration.FileProvider;
import org.apache.axis.server.AxisServer;
import org.apache.axis.transport.http.AxisServlet;
import org.eclipse.jetty.server.Server;
import org.eclipse.jetty.servlet.ServletContextHandler;
import org.eclipse.jetty.servlet.ServletHolder;

/**
 * Runs the WSAgent service at http://127.0.0.1:PORT/vorn/services/WSAgent.
 * Arguments: PORT STATE_FOLDER.
 */
public final class Main {
    private static State state;
    private static int port;

    private Main() {}

    static State state() {
        return state;
    }

    static int port() {
        return port;
    }

    /** The service's own address, also the namespace of three of its array types. */
    static String serviceUri() {
        return "http://127.0.0.1:" + port + "/vorn/services/WSAgent";
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 2) {
            System.err.println("usage: wsagent.Main PORT STATE_FOLDER");
            System.exit(2);
        }
        port = Integer.parseInt(args[0]);
        Path folder = Paths.get(args[1]).toAbsolutePath();
        Files.createDirectories(folder);
        state = new State(folder);

        // The engine is configured from the deployment descriptor on the class path and
        // handed to the servlet through the context, so no web application folder is needed.
        String wsdd;
        try (InputStream in = Main.class.getResourceAsStream("/wsagent.wsdd")) {
            if (in == null) throw new IllegalStateException("wsagent.wsdd is not on the class path");
            wsdd = new String(in.readAllBytes(), StandardCharsets.UTF_8).replace("@SERVICE_URI@", serviceUri());
        }
        AxisServer engine = new AxisServer(
                new FileProvider(new ByteArrayInputStream(wsdd.getBytes(StandardCharsets.UTF_8))));
        // The servlet takes an engine from its context only when it carries the servlet's name.
        engine.setName("AxisServlet");
        ServletContextHandler context = new ServletContextHandler(ServletContextHandler.NO_SESSIONS);
        context.setContextPath("/vorn");
        context.setAttribute("AxisEngine", engine);
        context.addServlet(new ServletHolder("AxisServlet", new AxisServlet()), "/services/*");

        Server server = new Server(new InetSocketAddress("127.0.0.1", port));
        server.setHandler(context);
        server.setStopAtShutdown(true);
        server.start();
        System.out.println("WSAgent listening on http://127.0.0.1:" + port + "/vorn/services/WSAgent, state " + folder);
        server.join();
    }
}
