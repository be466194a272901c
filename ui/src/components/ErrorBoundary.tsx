// Keeps a screen that failed (its module could not be fetched because the launcher is gone, or
// it broke while drawing) from blanking the whole page: the screen says so and offers to try
// again; the rest of the page goes on.
import { Component, type ReactNode } from "react";
import { useT } from "../i18n/i18n";
import { ErrorDetail } from "./Field";
import { retryFailedScreens } from "../screen";

function Failed({ error, retry }: { error: unknown; retry: () => void }) {
  const t = useT();
  return (
    <section className="page" role="alert" data-testid="screen-failed">
      <h1>{t("screen.failed")}</h1>
      <p>{t("screen.failedHint")}</p>
      <div className="row">
        <button type="button" className="primary" onClick={retry}>
          {t("common.retry")}
        </button>
      </div>
      <ErrorDetail detail={error instanceof Error ? error.message : String(error)} />
    </section>
  );
}

export class ErrorBoundary extends Component<{ children: ReactNode; resetKey?: string }, { error: unknown; attempt: number }> {
  state = { error: null as unknown, attempt: 0 };

  static getDerivedStateFromError(error: unknown) {
    return { error };
  }

  componentDidUpdate(previous: { resetKey?: string }) {
    // Going to another screen leaves the failure behind.
    if (previous.resetKey !== this.props.resetKey && this.state.error !== null) this.setState({ error: null });
  }

  render() {
    if (this.state.error !== null) {
      return (
        <Failed
          error={this.state.error}
          retry={() => {
            retryFailedScreens();
            this.setState(({ attempt }) => ({ error: null, attempt: attempt + 1 }));
          }}
        />
      );
    }
    return <ScreenAttempt key={this.state.attempt}>{this.props.children}</ScreenAttempt>;
  }
}

/** Remounted on every retry, so the screen asks for its module again. */
function ScreenAttempt({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
