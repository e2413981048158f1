// Keeps a failing part of the window from taking the rest down with it.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { TriangleAlert } from 'lucide-react';
import { action } from '../ui/buttons';
import { errorToText } from '../../core/errors';
import { SUPPORT_CONTACT } from './support_contact';

type BoundaryScope = 'app' | 'page' | 'part';

interface Props {
  scope?: BoundaryScope;
  resetKey?: unknown;
  fallback?: ReactNode;
  children?: ReactNode;
}

interface State {
  error: Error | null;
}

export class ErrorBoundary extends Component<Props, State> {
  override state: State = { error: null };

  static getDerivedStateFromError(thrown: unknown): State {
    return { error: thrown instanceof Error ? thrown : new Error(String(thrown)) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('[ErrorBoundary]', error, info.componentStack);
  }

  override componentDidUpdate(prev: Props): void {
    if (this.state.error && !Object.is(prev.resetKey, this.props.resetKey)) this.setState({ error: null });
  }

  override render(): ReactNode {
    const { error } = this.state;
    const scope = this.props.scope ?? 'page';
    if (!error) return this.props.children;
    if (scope === 'part') return this.props.fallback ?? null;
    return <ErrorPanel scope={scope} error={error} onRetry={() => this.setState({ error: null })} />;
  }
}

function ErrorPanel({ scope, error, onRetry }: { scope: 'app' | 'page'; error: Error; onRetry: () => void }) {
  const page = scope === 'page';
  const panel = (
    <div role="alert" className="w-full max-w-2xl rounded-xl border border-red-200 bg-white p-6 shadow-sm">
      <TriangleAlert className="h-8 w-8 text-red-600" aria-hidden />
      <h1 className="mt-3 text-lg font-bold text-gray-900">{page ? 'この画面を表示できませんでした' : 'アプリを表示できませんでした'}</h1>
      <div className="mt-3 space-y-2 text-sm text-gray-700">
        <p>保存済みのデータは消えていません（このパソコンの中のデータベースに残っています）。</p>
        <p>保存する前の入力（書きかけの欄）は、消えている場合があります。</p>
        <p>
          {page ? '［もう一度表示する］を押すか、左のメニューから別の画面へ移ってください。' : '［再読み込み］を押してください。'}
          繰り返すときは、下の「詳しい内容」を添えて {SUPPORT_CONTACT} へお問い合わせください。
        </p>
      </div>
      <div className="mt-5 flex gap-2">
        {page && (
          <button type="button" {...action('primary')} onClick={onRetry}>
            もう一度表示する
          </button>
        )}
        <button type="button" {...action(page ? 'secondary' : 'primary')} onClick={() => window.location.reload()}>
          再読み込み
        </button>
      </div>
      <details className="mt-5 text-xs text-gray-600">
        <summary className="cursor-pointer">詳しい内容（お問い合わせのときにお伝えください）</summary>
        <pre className="mt-2 whitespace-pre-wrap break-words select-text">{errorToText(error)}</pre>
      </details>
    </div>
  );
  if (page) return <div className="p-6">{panel}</div>;
  return <div className="flex min-h-screen items-center justify-center bg-gray-100 p-6">{panel}</div>;
}
