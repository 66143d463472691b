// What the editor (site/editor.js) takes of CodeMirror, bundled into the site's codemirror.js
// by esbuild at build time (host/web/CMakeLists.txt): the editor with its usual setup, C++
// highlighting, and diagnostics at their place in the text.
export {EditorView, basicSetup} from 'codemirror';
export {EditorState, Compartment, Prec} from '@codemirror/state';
export {keymap} from '@codemirror/view';
export {cpp} from '@codemirror/lang-cpp';
export {setDiagnostics, lintGutter} from '@codemirror/lint';
